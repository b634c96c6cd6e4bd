#pragma once
// The options of one command of the command-line front-end, read by QCommandLineParser.
// A command adds the shared options it takes and its own, then reads its line once:
// options in any order and among the files, "--opt value" only (a value is the next argument,
// whatever it begins with), the last of a repeated option counts, a word with one dash is a
// file, and the first fault on the line is the one told.
#include <QCommandLineParser>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <optional>
#include <utility>

namespace rb::cli {

class CommandOptions {
public:
    // What "--" is on the line.
    enum class DoubleDash {
        EndsOptions, // every argument after it is a file
        NextIsFile,  // the one argument after it is the file; options may follow
        NotAnOption, // an unknown option, as any other
    };
    // True when an option's value is good; asked where the option stands on the line.
    using Check = std::function<bool(const QString& value)>;

    enum class Outcome { Read, Help, Fault };
    struct Fault {
        enum class Kind { UnknownOption, BadValue, SecondFile } kind = Kind::UnknownOption;
        QString argument; // as given: the unknown option, or the option whose value is bad or missing
        QString why;      // what the option's addValue() or onlyOneFile() says of it
    };

    explicit CommandOptions(DoubleDash doubleDash = DoubleDash::EndsOptions);

    // The shared options.
    void addScenario();      // --scenario NAME
    void addTo();            // --to DIR
    void addOverwriteMode(); // --overwrite ask|yes|no, checked after the line (overwriteMode())
    void addJobs();          // --jobs N|auto, checked where it stands (jobs())
    void addYes();           // --yes
    void addHelp();          // --help or -h where an option stands
    // A command's own.
    void addFlag(const QString& name);
    void addValue(const QString& name, const QString& valueName, Check check = {}, const QString& why = {});
    // One file: a second one is a fault (one after "--", or after an empty one, takes its place).
    void onlyOneFile(const QString& why);

    Outcome parse(const QStringList& args);
    // parse() for the commands that tell a fault as "bad argument": prints `help()` on `out`
    // (0) or the fault and `usage` on `err` (2) and gives that exit status; nothing when read.
    std::optional<int> parseOrExit(const QStringList& args, const QString& command, const QString& usage,
                                   QString (*help)(), QTextStream& out, QTextStream& err);
    const Fault& fault() const { return m_fault; }
    // "reelbatch-cli COMMAND: bad argument '...'" and a line break.
    QString badArgument(const QString& command) const;

    bool isSet(const QString& name) const { return m_parser.isSet(name); }
    // The last value given, or `otherwise`.
    QString value(const QString& name, const QString& otherwise = {}) const;
    QStringList files() const;
    // The options found, in the order of the line, each with its value (empty for a flag).
    QList<std::pair<QString, QString>> inOrder() const;

    // --overwrite as given, "ask" when left out; and whether it is one of ask, yes and no.
    QString overwriteMode() const;
    bool overwriteModeValid() const;
    // --jobs: 0 for auto, else the items converted at once; nothing when left out.
    std::optional<int> jobs() const;

    // Whether an argument before any "--" is --help or -h (also one that is a value).
    static bool AsksForHelp(const QStringList& args);

private:
    struct Own {
        Check check;
        QString why;
    };
    // Reads the first `count` arguments; false when the parser refused them.
    bool readUpTo(qsizetype count);
    // What the arguments read so far stop at: help, or a fault.
    bool stopped() const;
    std::optional<Fault> faultSoFar() const;
    QString unmarked(const QString& arg) const;

    QCommandLineParser m_parser;
    DoubleDash m_doubleDash;
    bool m_help = false;
    std::optional<QString> m_oneFile;
    QHash<QString, Own> m_own;        // by option name
    QHash<QString, QString> m_nameOf; // every spelling (h, help) to the option's first name
    QStringList m_args, m_marked;
    qsizetype m_read = 0; // of m_marked, by the last readUpTo()
    Fault m_fault;
};

// What --jobs takes: "auto" (0) or a count of items converted at once from 1 to 64; -1 for
// anything else.
int ParseJobs(const QString& text);
// The help lines of --jobs.
QString JobsHelp();

} // namespace rb::cli
