#pragma once
// The converter's output: written by libav under the hidden temporary name of a
// base::AtomicFile in the destination's own folder (".<name>.<pid>-<n>.part") and renamed onto
// the destination only when it is complete, so a failed or aborted conversion never leaves a
// partial file, nor touches a file that was already there.
#include "files/AtomicFile.h"

#include <string>

namespace rb::media {

class OutputFile {
public:
    // `replace`: whether the finished file may replace a file already at the destination.
    // Without it the file goes in place only while the name is free.
    // The temporary file goes with the object unless committed.
    explicit OutputFile(std::string destination, bool replace = true);

    const std::string& Destination() const { return m_file.Target(); }
    const std::string& TempPath() const { return m_file.Path(); }
    // Syncs the finished file and moves it onto the destination; false with a reason when
    // that fails (the temporary file is removed then).
    bool Commit(std::string* error);
    // After a failed Commit without `replace`: a file of the destination's name was there.
    bool Taken() const { return m_taken; }
    void Discard() { m_file.Discard(); }

private:
    base::AtomicFile m_file;
    bool m_replace = true;
    bool m_taken = false;
};

} // namespace rb::media
