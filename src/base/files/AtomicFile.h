#pragma once
// A file that appears whole or not at all: written as a temporary file beside its target,
// synced, given the target's name, and the folder synced so that the name outlives a crash.
// Until committed the object owns the temporary file and removes it when it goes; a failure
// before the name is given leaves the target as it was.
//
// The temporary file has no name where the file system allows (O_TMPFILE), so a process that
// dies leaves nothing behind. Otherwise, and for writers that open the file by its name (libav)
// or must be seen at work, it is
//
//     <folder>/.<target's name>.<pid>-<n>.part
//
// the target's name shortened so that the whole stays within the folder's name limit, or
// "reelbatch" in its place where the file was meant to have no name. The pid lets RemoveStale
// tell the leftovers of a writer that died (killed, or cut off by a power loss) from the files
// of one still at work.
#include <cstddef>
#include <string>

namespace rb::base {

// The outcome of a step: the system's error number (0 when it went well) and a text naming
// the file.
struct [[nodiscard]] FileStatus {
    int code = 0;
    std::string text;

    bool Ok() const { return code == 0; }
    // The system's reason alone ("No space left on device").
    std::string Reason() const;
};

class AtomicFile {
public:
    // What Commit does with a file already at the target.
    enum class Existing { Replace, Keep };
    enum class Naming {
        Hidden,  // no name where the file system allows, ".reelbatch.<pid>-<n>.part" otherwise
        Visible, // always the named temporary: others see that the target is being written
    };

    AtomicFile() = default;
    ~AtomicFile(); // discards unless committed
    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) noexcept;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file, open for Write() or Fd().
    FileStatus Create(const std::string& target, Existing existing, Naming naming = Naming::Hidden);
    // Names the temporary file for a writer that creates it itself at Path(); nothing is made
    // here. `temporary` is a name of the caller's instead of the named temporary above, in the
    // target's folder, for a file worth keeping when it cannot be put in place (a recording that
    // plays up to where it stopped): a failed Commit leaves it there, and RemoveStale and
    // RemoveOwnNow leave it to its caller.
    void Reserve(const std::string& target, Existing existing, std::string temporary = {});

    const std::string& Target() const { return m_target; }
    // The temporary file's name; empty while it has none.
    const std::string& Path() const { return m_path; }
    // The open temporary file; -1 for a reserved name.
    int Fd() const { return m_fd; }

    // Writes every byte, going on after short writes.
    FileStatus Write(const void* data, std::size_t size);
    // Syncs the file, gives it the target's name as `existing` allows and syncs the folder.
    // A failure before the name is given removes the temporary file (but one of the caller's
    // name, see Reserve); EEXIST then says that a file was at the target without leave to
    // replace it (the text names it). A failure to sync the folder (or to close an unnamed
    // file) comes after: the target then holds the new file.
    FileStatus Commit();
    bool Committed() const { return m_committed; }
    // Closes and removes the temporary file; nothing happens once committed.
    void Discard();

    // Removes from a folder the named temporary files whose writers are no longer running;
    // returns how many were removed.
    static int RemoveStale(const std::string& folder);
    // Removes the named temporary files of this process's unfinished files at once. Safe in a
    // signal handler, for a program that has to end before its writers wind up.
    static void RemoveOwnNow();

private:
    FileStatus failure(int code, const std::string& doing) const;
    FileStatus place();
    void giveUp(); // after a failed Commit

    std::string m_target;
    std::string m_path;
    int m_fd = -1;
    bool m_replace = true;
    bool m_committed = false;
    bool m_active = false; // holds a temporary file (or a reserved name) to take away
    int m_slot = -1;       // where the name is kept for RemoveOwnNow and RemoveStale
    bool m_slotted = false;
    bool m_keepOnFailure = false; // a caller's name: a failed Commit leaves the file
};

} // namespace rb::base
