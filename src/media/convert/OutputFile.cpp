#include "OutputFile.h"

#include <atomic>
#include <filesystem>
#include <unistd.h>

namespace rb::media {

namespace fs = std::filesystem;

OutputFile::OutputFile(std::string destination) : m_destination(std::move(destination)) {
    static std::atomic<unsigned> counter{0};
    const fs::path dest(m_destination);
    const std::string name = "." + dest.filename().string() + "." + std::to_string(::getpid()) + "-" +
                             std::to_string(counter.fetch_add(1)) + ".part";
    m_temp = (dest.parent_path() / name).string();
}

OutputFile::~OutputFile() {
    if (!m_committed) Discard();
}

bool OutputFile::Commit(std::string* error) {
    std::error_code ec;
    fs::rename(m_temp, m_destination, ec);
    if (ec) {
        if (error) *error = ec.message();
        Discard();
        return false;
    }
    m_committed = true;
    return true;
}

void OutputFile::Discard() {
    std::error_code ec;
    fs::remove(m_temp, ec);
}

} // namespace rb::media
