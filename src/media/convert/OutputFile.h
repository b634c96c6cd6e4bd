#pragma once
// The output is written under a hidden temporary name in the destination's own folder and
// renamed onto the destination only when it is complete, so a failed or aborted conversion
// never leaves a partial file, nor touches a file that was already there.
#include <string>

namespace rb::media {

class OutputFile {
public:
    explicit OutputFile(std::string destination);
    ~OutputFile(); // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& Destination() const { return m_destination; }
    const std::string& TempPath() const { return m_temp; }
    // Moves the finished file onto the destination; false with a reason when that fails.
    bool Commit(std::string* error);
    void Discard();

private:
    std::string m_destination;
    std::string m_temp;
    bool m_committed = false;
};

} // namespace rb::media
