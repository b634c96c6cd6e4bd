#include "CommandOptions.h"

namespace rb::cli {

namespace {

// QCommandLineParser takes "-x" for an option, "--opt=value" for a value, and "--" always for
// the end of the options; the commands take "-x" for a file, no "=" form, and, some of them, a
// "--" of their own. So those arguments go to it marked, and the marks come off what it gives
// back. A mark is a control character no option name begins with; an argument that begins with
// one itself is marked too, so that every argument comes back as it was given.
const QChar kAsGiven(0x01);              // read as a file, or as an unknown option ("--" + mark + rest)
const QChar kAfterDashes(0x02);          // the file after "--" (DoubleDash::NextIsFile)
const QString kDashesName(kAfterDashes); // the name "--" is read under when it is no end
const QString kDashes = QStringLiteral("--") + kDashesName;

bool isMark(QChar c) {
    return c == kAsGiven || c == kAfterDashes;
}

} // namespace

CommandOptions::CommandOptions(DoubleDash doubleDash) : m_doubleDash(doubleDash) {
    // Only "-h" is a one-dash option, and it is no bundle of letters.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    if (m_doubleDash == DoubleDash::NextIsFile) {
        QCommandLineOption dashes(kDashesName);
        dashes.setFlags(QCommandLineOption::HiddenFromHelp);
        m_parser.addOption(dashes);
    }
}

void CommandOptions::addScenario() {
    addValue(QStringLiteral("scenario"), QStringLiteral("NAME"));
}
void CommandOptions::addTo() {
    addValue(QStringLiteral("to"), QStringLiteral("DIR"));
}
void CommandOptions::addOverwriteMode() {
    addValue(QStringLiteral("overwrite"), QStringLiteral("ask|yes|no"));
}
void CommandOptions::addJobs() {
    addValue(QStringLiteral("jobs"), QStringLiteral("N|auto"),
             [](const QString& v) { return ParseJobs(v) >= 0; });
}
void CommandOptions::addYes() {
    addFlag(QStringLiteral("yes"));
}

void CommandOptions::addHelp() {
    // The parser's own help option would also print and exit; the commands print their own.
    m_parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    m_nameOf.insert(QStringLiteral("h"), QStringLiteral("h"));
    m_nameOf.insert(QStringLiteral("help"), QStringLiteral("h"));
    m_help = true;
}

void CommandOptions::addFlag(const QString& name) {
    m_parser.addOption(QCommandLineOption(name));
    m_nameOf.insert(name, name);
}

void CommandOptions::addValue(const QString& name, const QString& valueName, Check check,
                              const QString& why) {
    m_parser.addOption(QCommandLineOption(name, QString(), valueName));
    m_nameOf.insert(name, name);
    m_own.insert(name, Own{std::move(check), why});
}

void CommandOptions::onlyOneFile(const QString& why) {
    m_oneFile = why;
}

CommandOptions::Outcome CommandOptions::parse(const QStringList& args) {
    m_args = args;
    m_marked.clear();
    bool afterDashes = false;
    for (const QString& a : args) {
        if (afterDashes) {
            m_marked << kAfterDashes + a;
            afterDashes = false;
        } else if (a == QLatin1String("--") && m_doubleDash != DoubleDash::EndsOptions) {
            m_marked << kDashes;
            afterDashes = m_doubleDash == DoubleDash::NextIsFile;
        } else if (a.startsWith(QLatin1String("--"))) {
            const bool asGiven = a.contains(QLatin1Char('=')) || (a.size() > 2 && isMark(a[2])) ||
                                 (m_help && a == QLatin1String("--h"));
            m_marked << (asGiven ? QStringLiteral("--") + kAsGiven + a.mid(2) : a);
        } else {
            const bool oneDashWord =
                a.startsWith(QLatin1Char('-')) && a.size() > 1 && !(m_help && a == QLatin1String("-h"));
            m_marked << (oneDashWord || (!a.isEmpty() && isMark(a[0])) ? kAsGiven + a : a);
        }
    }

    const qsizetype n = args.size();
    const bool whole = readUpTo(n);
    if (!stopped()) {
        if (whole) return Outcome::Read;
        // No other fault is left: the last argument is an option without its value.
        m_fault = Fault{Fault::Kind::BadValue, args.last(), m_own.value(args.last().mid(2)).why};
        return Outcome::Fault;
    }
    // The parser reads the whole line before it tells what was wrong, and not where; the
    // commands tell the first fault on the line (or stop at a help option before it). A fault
    // on a beginning of the line stays on every longer one, so the shortest such beginning is
    // searched for: its last argument is the one at fault.
    qsizetype low = 1, high = n;
    while (low < high) {
        const qsizetype middle = (low + high) / 2;
        readUpTo(middle);
        if (stopped())
            high = middle;
        else
            low = middle + 1;
    }
    readUpTo(low);
    if (m_help && m_parser.isSet(QStringLiteral("h"))) return Outcome::Help;
    m_fault = *faultSoFar();
    return Outcome::Fault;
}

std::optional<int> CommandOptions::parseOrExit(const QStringList& args, const QString& command,
                                               const QString& usage, QString (*help)(), QTextStream& out,
                                               QTextStream& err) {
    switch (parse(args)) {
    case Outcome::Help:
        out << help();
        out.flush();
        return 0;
    case Outcome::Fault:
        err << badArgument(command) << usage;
        return 2;
    case Outcome::Read:
        break;
    }
    return std::nullopt;
}

bool CommandOptions::readUpTo(qsizetype count) {
    m_read = count;
    return m_parser.parse(QStringList{QStringLiteral("reelbatch-cli")} + m_marked.mid(0, count));
}

bool CommandOptions::stopped() const {
    return (m_help && m_parser.isSet(QStringLiteral("h"))) || faultSoFar().has_value();
}

std::optional<CommandOptions::Fault> CommandOptions::faultSoFar() const {
    using Kind = Fault::Kind;
    if (!m_parser.unknownOptionNames().isEmpty())
        return Fault{Kind::UnknownOption, m_args.value(m_read - 1), {}};
    for (auto it = m_own.cbegin(); it != m_own.cend(); ++it) {
        for (const QString& v : m_parser.values(it.key())) {
            // With a "--" of the command's own, "--" is no value: what follows it is the file.
            const bool dashes = m_doubleDash == DoubleDash::NextIsFile && v == kDashes;
            if (dashes || (it->check && !it->check(unmarked(v))))
                return Fault{Kind::BadValue, m_args.value(m_read - 2), it->why};
        }
    }
    if (m_oneFile) {
        // An empty name is no file yet: the next one takes its place.
        const QStringList files = m_parser.positionalArguments();
        for (qsizetype i = 1; i < files.size(); ++i) {
            if (!files[i].startsWith(kAfterDashes) && !unmarked(files[i - 1]).isEmpty())
                return Fault{Kind::SecondFile, m_args.value(m_read - 1), *m_oneFile};
        }
    }
    return std::nullopt;
}

QString CommandOptions::unmarked(const QString& arg) const {
    if (arg == kDashes) return QStringLiteral("--");
    if (arg.startsWith(QLatin1String("--")) && arg.size() > 2 && arg[2] == kAsGiven)
        return QStringLiteral("--") + arg.mid(3);
    if (!arg.isEmpty() && isMark(arg[0])) return arg.mid(1);
    return arg;
}

QString CommandOptions::badArgument(const QString& command) const {
    return QStringLiteral("reelbatch-cli %1: bad argument '%2'\n").arg(command, m_fault.argument);
}

QString CommandOptions::value(const QString& name, const QString& otherwise) const {
    return m_parser.isSet(name) ? unmarked(m_parser.value(name)) : otherwise;
}

QStringList CommandOptions::files() const {
    QStringList files;
    for (const QString& f : m_parser.positionalArguments())
        files << unmarked(f);
    return files;
}

QList<std::pair<QString, QString>> CommandOptions::inOrder() const {
    QList<std::pair<QString, QString>> found;
    QHash<QString, qsizetype> taken;
    for (const QString& spelled : m_parser.optionNames()) {
        const QString name = m_nameOf.value(spelled);
        if (name.isEmpty()) continue; // the "--" of DoubleDash::NextIsFile
        const QString v =
            m_own.contains(name) ? unmarked(m_parser.values(name).value(taken[name]++)) : QString();
        found.append({name, v});
    }
    return found;
}

QString CommandOptions::overwriteMode() const {
    return value(QStringLiteral("overwrite"), QStringLiteral("ask"));
}

bool CommandOptions::overwriteModeValid() const {
    const QString mode = overwriteMode();
    return mode == QLatin1String("ask") || mode == QLatin1String("yes") || mode == QLatin1String("no");
}

std::optional<int> CommandOptions::jobs() const {
    if (!isSet(QStringLiteral("jobs"))) return std::nullopt;
    return ParseJobs(value(QStringLiteral("jobs")));
}

bool CommandOptions::AsksForHelp(const QStringList& args) {
    const QStringList options = args.mid(0, args.indexOf(QStringLiteral("--")));
    return options.contains(QStringLiteral("--help")) || options.contains(QStringLiteral("-h"));
}

int ParseJobs(const QString& text) {
    if (text.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0) return 0;
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n >= 1 && n <= 64 ? n : -1;
}

QString JobsHelp() {
    return QStringLiteral(
        "  --jobs N|auto      items converted at once (default: the option \"Items converted at\n"
        "                     once\"); auto converts a video format one item at a time and a\n"
        "                     sound format one item on every core\n");
}

} // namespace rb::cli
