// Copyright 2026 the QV Tavix contributors
// SPDX-License-Identifier: BSD-3-Clause
#include "ae/hostcheck/plugin_file.h"

#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>

#include "ae/pipl/pipl.h"
#include "platform/plugin_library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <elf.h>
#endif

namespace tavix::ae::hostcheck {
namespace {

#ifdef _WIN32

// The PiPL resource as the host application finds it: type "PiPL", id 16000, US English.
std::optional<Bytes> ReadPipl(const platform::PluginLibrary& library, const std::string& /*path*/,
                              std::string& problem) {
  // The handle belongs to the library object, which must stay open until the bytes are copied
  // below.
  const auto module = static_cast<HMODULE>(library.native_handle());
  HRSRC resource = FindResourceExA(module, tavix::ae::pipl::kResourceType,
                                   MAKEINTRESOURCEA(tavix::ae::pipl::kResourceId),
                                   static_cast<WORD>(tavix::ae::pipl::kResourceLanguage));
  if (resource == nullptr) {
    problem = "FindResourceEx error " + std::to_string(GetLastError());
    return std::nullopt;
  }
  const DWORD size = SizeofResource(module, resource);
  HGLOBAL loaded = LoadResource(module, resource);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) {
    problem = "LoadResource error " + std::to_string(GetLastError());
    return std::nullopt;
  }
  const auto* first = static_cast<const unsigned char*>(data);
  // Copies the bytes out, because the resource memory goes away with the module.
  return Bytes(first, first + size);
}

#else

// The bytes of section `name` of the ELF file at `path`, empty when there is none.
std::optional<Bytes> ElfSection(const std::string& path, const std::string& name) {
  std::ifstream file(path, std::ios::binary);
  const Bytes image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  Elf64_Ehdr header;
  // A file that cannot be opened reads as empty and ends here too.
  if (image.size() < sizeof header) return std::nullopt;
  std::memcpy(&header, image.data(), sizeof header);
  // Checked before any section header is read: the table must have the entry size that the
  // indexing below assumes and must end within the file. With 64-byte entries, 30 sections at
  // offset 1000 need at least 2920 bytes.
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum ||
      header.e_shoff + std::uint64_t{header.e_shnum} * sizeof(Elf64_Shdr) > image.size()) {
    return std::nullopt;
  }
  const auto section = [&](std::size_t index) {
    Elf64_Shdr s;
    // Copied instead of cast, since the offset in the byte buffer need not be aligned for the
    // structure.
    std::memcpy(&s, image.data() + header.e_shoff + index * sizeof s, sizeof s);
    return s;
  };
  const Elf64_Shdr names = section(header.e_shstrndx);
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr s = section(i);
    // Such a section is skipped, not treated as an error: one like .bss takes no space in the
    // file, so its range may pass the end.
    if (s.sh_name >= names.sh_size || s.sh_offset + s.sh_size > image.size()) continue;
    const char* section_name =
        reinterpret_cast<const char*>(image.data() + names.sh_offset + s.sh_name);
    // The name is measured only up to the end of the name table, so a missing terminator cannot
    // carry the search past it.
    if (name == std::string(section_name, strnlen(section_name, names.sh_size - s.sh_name))) {
      const auto first = image.begin() + static_cast<std::ptrdiff_t>(s.sh_offset);
      return Bytes(first, first + static_cast<std::ptrdiff_t>(s.sh_size));
    }
  }
  return std::nullopt;
}

// On Linux the library carries the same bytes in its .pipl section.
std::optional<Bytes> ReadPipl(const platform::PluginLibrary& /*library*/, const std::string& path,
                              std::string& problem) {
  std::optional<Bytes> pipl = ElfSection(path, ".pipl");
  // One message covers every case in which ElfSection finds nothing, including a file that is not
  // 64-bit ELF.
  if (!pipl) problem = "no .pipl section";
  return pipl;
}

#endif

}  // namespace

// Exceptions do not leave this function; their text goes into the problem field. The library is
// closed on return, so the result holds only flags and copies.
LoadedPlugin LoadPlugin(const std::string& path) {
  LoadedPlugin plugin;
  try {
    const platform::PluginLibrary library(path);
    // Set once the library has opened. A later failure, such as a missing PiPL, leaves it true,
    // and Run then goes on instead of returning 2.
    plugin.loaded = true;
    // The exports are only tested for presence and not called here, so the plain function type
    // does not have to match their real signatures.
    plugin.effect_main = library.Find<void (*)()>("EffectMain") != nullptr;
    plugin.plugin_data_entry = library.Find<void (*)()>("PluginDataEntryFunction2") != nullptr;
    plugin.pipl = ReadPipl(library, path, plugin.problem);
  } catch (const std::exception& e) {
    plugin.problem = e.what();
  }
  return plugin;
}

}  // namespace tavix::ae::hostcheck
