/*
 * Writes and reads the effects script as plain text. CreateAVS names the sources File1 to FileN
 * and chains them into videoclip. It then assigns each effect line to videoclip, or to audio for a
 * WavSource line, and returns the clip dubbed with the audio when there is any. ReadAVS picks the
 * same lines back out by their fixed prefixes, and small helpers classify single effect lines.
 */
#include "AvsScript.h"

namespace rb::effects {

// Matching is by substring anywhere in the line, so "TurnLeft (videoclip)" counts as Turn and
// gives 21, and a kind's name inside a quoted argument counts too.
int GetIconEffectIdByName(const QString& sName) {
    static const struct {
        const char* name;
        int icon;
    } kinds[] = {{"Turn", 21}, {"Subtitle", 22},  {"Reverse", 23}, {"Flip", 24},    {"Borders", 25},
                 {"Crop", 26}, {"Letterbox", 27}, {"Blur", 28},    {"Sharpen", 29}, {"Fade", 30}};
    int icon = 0;
    for (const auto& k : kinds)
        if (sName.contains(QLatin1String(k.name))) icon = k.icon;
    if (sName.contains(QLatin1String("WavSource"))) icon = 17;
    return icon;
}

QString EffectFunctionName(const QString& line) {
    const int bracket = line.indexOf(QLatin1Char('('));
    return (bracket < 0 ? line : line.left(bracket)).trimmed();
}

bool IsAudioLine(const QString& line) {
    return EffectFunctionName(line) == QLatin1String("WavSource");
}

QString CreateAVS(const QStringList& sources, const QStringList& effects, bool audioDubEx) {
    QStringList lines;
    lines << QStringLiteral("#The files:");
    QStringList names;
    // Sources are named File1, File2 and so on, so ReadAVS can tell the join line, which starts
    // with File1, from effect lines.
    for (int i = 0; i < sources.size(); ++i) {
        const QString name = QStringLiteral("File") + QString::number(i + 1);
        lines << name + QStringLiteral(" = Directshowsource(\"") + sources[i] + QStringLiteral("\")");
        names << name;
    }
    lines << QStringLiteral("videoclip = ") + names.join(QStringLiteral(" ++ "));
    lines << QString() << QStringLiteral("#The effects:");
    bool audio = false;
    for (const QString& e : effects) {
        if (IsAudioLine(e)) {
            audio = true;
            lines << QStringLiteral("audio = ") + e;
        } else {
            lines << QStringLiteral("videoclip = ") + e;
        }
    }
    lines << QString() << QStringLiteral("#Return the results:");
    if (!audio)
        lines << QStringLiteral("return videoclip");
    else if (audioDubEx)
        lines << QStringLiteral("return AudioDubEx(videoclip, audio)");
    else
        lines << QStringLiteral("return AudioDub(videoclip, audio)");
    // Joined with CR LF, which ReadAVS turns into LF before splitting.
    return lines.join(QStringLiteral("\r\n"));
}

AvsContents ReadAVS(const QString& text) {
    AvsContents c;
    const QString source = QStringLiteral("Directshowsource(");
    QString body = text;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& line : body.split(QLatin1Char('\n'))) {
        const int at = line.indexOf(source);
        if (at >= 0) {
            // After the opening quote, without the closing quote and bracket.
            const QString path = line.mid(at + source.size() + 1).trimmed();
            c.sources << path.left(qMax(0, path.size() - 2));
        } else if (line.contains(QLatin1String("videoclip =")) &&
                   !line.contains(QLatin1String("videoclip = File1"))) {
            c.effects << line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
        } else if (line.startsWith(QLatin1String("audio = "))) {
            // The sound track's line comes back too, with the return line's choice of
            // AudioDub or AudioDubEx, so that a saved script reopens as it was made.
            c.effects << line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
        } else if (line.trimmed().startsWith(QLatin1String("return AudioDubEx("))) {
            c.audioDubEx = true;
        }
    }
    return c;
}

} // namespace rb::effects
