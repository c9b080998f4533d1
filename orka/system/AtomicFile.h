#pragma once
// Replacing a file so that it holds either its old content or the whole new
// content, never a mix, whatever fails on the way.
//
// The new content goes to a temporary file created exclusively, with a unique
// name, in the target's own folder (TemporaryFile.h: the rename stays on one
// file system, and nothing that already exists is opened or removed). The
// data is flushed to disk, the temporary file is renamed over the target and
// the folder is flushed too. A target that is a symbolic link keeps being
// one: the file it points to is replaced. The new file takes the permission
// bits of the file it replaces (new files get the usual 0666 less the umask,
// which the system applies; the process's umask is never changed). On
// failure the target is untouched, the temporary file is gone and the error
// is the system's reason ("No space left on device", "Permission denied",
// ...). Once the rename is done the file counts as saved: a folder that
// cannot be flushed afterwards is a warning, not a failure.

#include <string>
#include <string_view>

namespace Orka
{

class CAtomicFile
{
public:
    CAtomicFile() = default;
    // Removes the temporary file unless Commit succeeded.
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Creates the temporary file for `path`. False with the reason in error.
    bool Open(const std::string& path, std::string& error);
    // Appends bytes; false (and every later call fails) on a write error.
    bool Write(const void* data, std::size_t size);
    // Flushes, renames over the target and flushes the folder. False with the
    // first failure's reason in error (a failed Write included); the target
    // then keeps its previous content and the temporary file is removed.
    // True once the target is replaced, even when the folder's flush failed
    // (see Warning).
    bool Commit(std::string& error);
    // After a successful Commit: why the folder could not be flushed, or empty.
    const std::string& Warning() const { return m_Warning; }

private:
    void Discard();

    int m_Fd = -1;
    std::string m_Target;    // the file replaced (symbolic links resolved)
    std::string m_Temporary; // empty once renamed or removed
    std::string m_Error;     // first write error
    std::string m_Warning;   // set by Commit
};

// Replaces the file at path by bytes with CAtomicFile; *warning (when given)
// receives its Warning after a successful save.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error,
                         std::string* warning = nullptr);

} // namespace Orka
