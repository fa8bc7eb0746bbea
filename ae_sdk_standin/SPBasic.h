// Stand-in for the PICA basic suite, through which every other suite is acquired.
#pragma once

#include <cstddef>

#include "A.h"

typedef int SPErr;
typedef int SPBoolean;

enum { kSPNoError = 0 };

typedef struct SPBasicSuite {
  SPErr (*AcquireSuite)(const char* name, int version, const void** suite);
  SPErr (*ReleaseSuite)(const char* name, int version);
  SPBoolean (*IsEqual)(const char* token1, const char* token2);
  SPErr (*AllocateBlock)(std::size_t size, void** block);
  SPErr (*FreeBlock)(void* block);
  SPErr (*ReallocateBlock)(void* block, std::size_t new_size, void** new_block);
  SPErr (*Undefined)(void);
} SPBasicSuite;
