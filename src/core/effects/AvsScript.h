#pragma once
// The effects script the effects window writes and reads back: its source files, its effect
// lines in order, and the sound dubbing chosen by the last AudioDub effect. The text is built
// and read here only; the effect lines themselves are EffectLine's.
#include <QString>
#include <QStringList>

namespace rb::effects {

// The icon number of an effect line: the effect kinds' icons 21 to 30 by the names the line
// contains (the last kind found wins), 17 for a WavSource line, 0 for none.
int GetIconEffectIdByName(const QString& sName);

// The function of an effect line: the text before its first "(", without the blanks around it.
QString EffectFunctionName(const QString& line);
// A line of the sound track (a WavSource call) rather than of the picture.
bool IsAudioLine(const QString& line);

// The script over the source paths and effect lines, lines ended by CR LF, without a line end
// after the last line. `audioDubEx` picks the AudioDubEx return where an audio line is present.
QString CreateAVS(const QStringList& sources, const QStringList& effects, bool audioDubEx);

struct AvsContents {
    QStringList sources;
    QStringList effects; // the audio line among them, where it stood
    bool audioDubEx = false;
};
// What a script says, as the window loads it back.
AvsContents ReadAVS(const QString& text);

} // namespace rb::effects
