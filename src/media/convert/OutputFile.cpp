/*
 * Wraps base::AtomicFile: it reserves the temporary file on construction, and Commit records
 * whether a keep-existing commit failed because the name was already taken.
 */
#include "OutputFile.h"

#include <cerrno>

namespace rb::media {

OutputFile::OutputFile(std::string destination, bool replace) : m_replace(replace) {
    m_file.Reserve(destination,
                   replace ? base::AtomicFile::Existing::Replace : base::AtomicFile::Existing::Keep);
}

bool OutputFile::Commit(std::string* error) {
    const base::FileStatus status = m_file.Commit();
    m_taken = !m_replace && status.code == EEXIST;
    if (!status.Ok() && error) *error = status.Reason();
    return status.Ok();
}

} // namespace rb::media
