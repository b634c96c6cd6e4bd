#pragma once
// A folder of one run's working files (the joiner's bridges, the CD burner's tracks), inside
// the tool's working folder ("<destination>/tmp/", "<destination>/tmpcd/"):
//
//     <parent>/run-<pid>-<n>/
//
// A run reads only what it wrote into its own folder, so nothing a killed run left behind can
// be taken for this run's result, and two runs into one destination never meet. The pid tells
// the folders of a process that is gone from those of one still at work; each run that makes
// a folder first removes those of gone processes. The folder goes when the object goes,
// unless it is kept (a window keeps its last run's files until it closes).
#include <ctime>
#include <string>
#include <sys/types.h>

namespace rb::base {

// Whether process `pid` may still be the one that last wrote a file at `lastWritten`: it
// exists and started no later than that (a pid is given again once its process is gone).
bool WriterMayBeRunning(pid_t pid, std::time_t lastWritten);

class WorkFolder {
public:
    WorkFolder() = default;
    // Makes a new run folder inside `parent` (made too, with its missing levels), after
    // removing the run folders of gone processes there. Check Ok(); Error() says why not.
    explicit WorkFolder(const std::string& parent);
    ~WorkFolder(); // removes the folder and all in it, unless kept
    WorkFolder(WorkFolder&& other) noexcept;
    WorkFolder& operator=(WorkFolder&& other) noexcept;
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool Ok() const { return !m_path.empty(); }
    const std::string& Error() const { return m_error; }
    // The folder, ending with "/"; empty when it could not be made.
    const std::string& Path() const { return m_path; }
    const std::string& Parent() const { return m_parent; }

    // "<Path()><prefix><name><suffix>", with `name` shortened at a character's edge where the
    // whole would pass the folder's name limit (a 255-byte source name with a row number in
    // front and an extension behind).
    std::string FileFor(const std::string& prefix, const std::string& name, const std::string& suffix) const;

    // Removes the folder and what is in it now, then the parent when that is left empty.
    void Remove();

    // Removes the run folders of gone processes in `parent`; returns how many.
    static int RemoveStale(const std::string& parent);
    // The name's part that fits: `name` cut so that prefix + name + suffix stays within `limit`
    // bytes, never inside a UTF-8 character.
    static std::string FitName(const std::string& prefix, const std::string& name, const std::string& suffix,
                               std::size_t limit);

private:
    std::string m_parent; // ends with "/"
    std::string m_path;   // ends with "/"
    std::string m_error;
};

} // namespace rb::base
