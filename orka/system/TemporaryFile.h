#pragma once
// A new file beside the one it will become: created in the target's own
// folder (so that a rename puts it in place on the same file system) under a
// fresh name, ".<name>.XXXXXX" with six random characters, with O_CREAT and
// O_EXCL. Nothing that already stands there is ever opened, followed,
// truncated or removed: a symbolic link, a FIFO or a file planted under a
// name we might have used is simply another name. A long target name is
// shortened in the temporary name so that it stays within the folder's
// limit on name length.

#include <string>
#include <sys/types.h>

namespace Orka
{

struct TTemporaryFile
{
    int Fd = -1;      // open for reading and writing, close-on-exec
    std::string Path; // the folder of the target, then the fresh name
};

// Creates the file for `target` with the permission bits `mode` less the
// process's umask (applied by the system as the file is made). False with
// the system's reason ("No such file or directory", "Permission denied").
bool CreateTemporaryBeside(const std::string& target, mode_t mode, TTemporaryFile& file,
                           std::string& error);

} // namespace Orka
