/*
 * Turns the paths picked in the file dialogs into DialogResult records, and supplies the supported
 * media filters in two shapes. SupportedFormatPairs holds the description and pattern pairs.
 * SupportedFormatsFilter joins them into one NUL-separated text, and ToQtNameFilters rewrites them
 * as Qt name filters.
 */
#include "DialogResult.h"

#include "core/text/TextHelpers.h"

namespace rb {

DialogResult MakeOpenDialogResult(const QStringList& paths, QString* lastPath) {
    DialogResult r;
    // No paths means the dialog was cancelled, so the default record goes back: cancelled true,
    // count 0.
    if (paths.isEmpty()) return r;
    r.cancelled = false;
    if (paths.size() == 1) {
        const QString& p = paths.first();
        r.count = 1;
        r.names << GetFileName(p);
        QString folder = GetParentFolder(p);
        if (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
        r.folder = folder;
        if (lastPath) *lastPath = p;
        return r;
    }
    QString folder = GetParentFolder(paths.first());
    // The size check keeps a lone "/", so several files picked in the root folder report "/" as
    // their folder.
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    r.folder = folder;
    r.count = static_cast<int>(paths.size());
    // Every path still adds an entry, so names.size() equals count; only the first 1000 entries
    // get a name.
    for (int i = 0; i < paths.size(); ++i)
        r.names << (i < 1000 ? GetFileName(paths[i]) : QString());
    if (lastPath) *lastPath = folder;
    return r;
}

DialogResult MakeSaveDialogResult(const QString& path) {
    DialogResult r;
    if (path.isEmpty()) return r;
    r.cancelled = false;
    r.count = 1;
    r.folder = GetParentFolder(path);
    // The name is rebuilt from the folder and the file name, so names[0] can be opened as it is.
    r.names << r.folder + GetFileName(path);
    return r;
}

namespace {
// Sound files, the recorder's WAV among them: what the engine reads and writes.
const QString kAudioPattern =
    QStringLiteral("*.wav;*.mp3;*.ogg;*.oga;*.wma;*.m4a;*.aac;*.ac3;*.flac;*.mp2;*.mka");
// Every video container below, the further ones the engine reads or writes, then the sounds.
const QString kAllPattern =
    QStringLiteral("*.avi;*.avs;*.flv;*.hdmov;*.mpg;*.m2v;*.mpeg;*.mpv;*.mp4;*.m4v;*.*.qt;*.mov;"
                   "*.wmv;*.asf;*.mkv;*.webm;*.3gp;*.3g2;*.3gp2;*.ogm;*.vob;*.ts;*.m2ts;"
                   "*.swf;*.dv;") +
    kAudioPattern + QLatin1Char(';');
} // namespace

const QList<FilterPair>& SupportedFormatPairs() {
    // Built once, on the first call, from the two patterns above.
    static const QList<FilterPair> pairs{
        {QStringLiteral("All supported audio files (") + kAllPattern + QLatin1Char(')'), kAllPattern},
        {QStringLiteral("Audio files (") + kAudioPattern + QLatin1Char(')'), kAudioPattern},
        {QStringLiteral("AVI files (*.avi)"), QStringLiteral("*.avi")},
        {QStringLiteral("AviSynth script files (*.avs)"), QStringLiteral("*.avs")},
        {QStringLiteral("Flash Video files (*.flv)"), QStringLiteral("*.flv")},
        {QStringLiteral("HD QuickTime files (*.hdmov)"), QStringLiteral("*.hdmov")},
        {QStringLiteral("MPEG video files (*.mpg;*.m2v;*.mpeg;*.mpv)"),
         QStringLiteral("*.mpg;*.m2v;*.mpeg;*.mpv")},
        {QStringLiteral("MPEG-4 files (*.mp4;*.m4v)"), QStringLiteral("*.mp4;*.m4v")},
        {QStringLiteral("QuickTime files (*.*.qt;*.mov)"), QStringLiteral("*.*.qt;*.mov")},
        {QStringLiteral("Windows Media Video files (*.wmv;*.asf)"), QStringLiteral("*.wmv;*.asf")},
    };
    return pairs;
}

QString SupportedFormatsFilter() {
    QString out;
    for (const FilterPair& p : SupportedFormatPairs())
        out += p.description + QChar(0) + p.pattern + QChar(0);
    return out + QChar(0);
}

QStringList ToQtNameFilters(const QList<FilterPair>& pairs) {
    QStringList out;
    for (const FilterPair& p : pairs) {
        QString desc = p.description;
        // The pattern list in the description, after the last " (", is dropped and rebuilt from
        // the pattern, so "MPEG-4 files (*.mp4;*.m4v)" becomes "MPEG-4 files (*.mp4 *.m4v)".
        const int paren = desc.lastIndexOf(QLatin1String(" ("));
        if (paren >= 0) desc.truncate(paren);
        // SkipEmptyParts drops the empty piece a closing ";" leaves, as at the end of kAllPattern.
        QStringList patterns = p.pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // Qt matches the name's whole suffix, so "*.*.qt" is offered as "*.qt".
        for (QString& pat : patterns)
            if (pat == QLatin1String("*.*.qt")) pat = QStringLiteral("*.qt");
        out << desc + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

} // namespace rb
