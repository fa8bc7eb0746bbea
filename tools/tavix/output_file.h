// The one way the tool puts a file in place. An output that exists under its final name is
// always whole: its bytes go to a temporary file beside it, every write is checked, the file is
// flushed to disk and closed, and only then renamed over the final name, after which the folder
// is flushed too. On any failure the temporary file is removed and an earlier file of that name
// is left as it was.
#pragma once

#include <string>
#include <string_view>

namespace tavix::cli {

// Writes `bytes` to `path` as above. The temporary file is ".STEM.tmp-XXXXXX.EXT" in the same
// folder (same extension, hidden) and gets the permissions a new file would get. Throws Failure
// naming `path` and the reason, such as "no space left on device".
void WriteBytesAtomically(const std::string& path, std::string_view bytes);

// Removes the temporary file of a write under way when SIGINT, SIGTERM or SIGHUP arrives, then
// ends the process as the signal would have.
void RemoveTemporaryOutputOnSignals();

}  // namespace tavix::cli
