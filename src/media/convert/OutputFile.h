#pragma once
// The output is written under a hidden temporary name in the destination's own folder and
// renamed onto the destination only when it is complete, so a failed or aborted conversion
// never leaves a partial file, nor touches a file that was already there.
//
// The temporary name is "." + the destination's name + "." + the writer's pid + "-" + a
// counter + ".part", the destination's name shortened so that the whole stays within the
// folder's name limit. The pid lets a later run tell the leftovers of a writer that died
// (killed, or cut off by a power loss) from the files of one still at work.
#include <string>

namespace rb::media {

class OutputFile {
public:
    // `replace`: whether the finished file may replace a file already at the destination.
    // Without it the file goes in place only while the name is free.
    explicit OutputFile(std::string destination, bool replace = true);
    ~OutputFile(); // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& Destination() const { return m_destination; }
    const std::string& TempPath() const { return m_temp; }
    // Syncs the finished file and moves it onto the destination; false with a reason when
    // that fails (the temporary file is removed then).
    bool Commit(std::string* error);
    // After a failed Commit without `replace`: a file of the destination's name was there.
    bool Taken() const { return m_taken; }
    void Discard();

    // Removes from a folder the temporary files whose writers are no longer running;
    // returns how many were removed.
    static int RemoveStale(const std::string& folder);
    // Removes the temporary files of this process's unfinished outputs at once. Safe in a
    // signal handler, for a program that has to end before its conversions wind up.
    static void RemoveOwnNow();

private:
    std::string m_destination;
    std::string m_temp;
    bool m_replace = true;
    bool m_committed = false;
    bool m_taken = false;
    int m_slot = -1; // where the temporary name is kept for RemoveOwnNow
    bool m_released = false;
};

} // namespace rb::media
