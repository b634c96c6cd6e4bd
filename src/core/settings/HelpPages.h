#pragma once
// The help pages: their names as the windows open them, the contents list of the help
// window, and the search across the pages.
#include <QList>
#include <QString>

namespace rb {

namespace HelpPage {
inline const QString Contents = QStringLiteral("index.html");
inline const QString Adding = QStringLiteral("adding.html");
inline const QString Lists = QStringLiteral("lists.html");
inline const QString Scenarios = QStringLiteral("scenarios.html");
inline const QString Converting = QStringLiteral("converting.html");
inline const QString Naming = QStringLiteral("naming.html");
inline const QString EndActions = QStringLiteral("end-actions.html");
inline const QString Options = QStringLiteral("options.html");
inline const QString CommandLine = QStringLiteral("cli.html");
inline const QString Joiner = QStringLiteral("Video Joiner.html");
inline const QString Splitter = QStringLiteral("Video Splitter.html");
inline const QString CdBurner = QStringLiteral("Audio CD Burner.html");
inline const QString VideoEffects = QStringLiteral("About Video Effects.html");
inline const QString VideoEffectsRequirements = QStringLiteral("Video Effects REQ.html");
inline const QString CameraCapture = QStringLiteral("Camera Capture.html");
inline const QString AudioRecorder = QStringLiteral("Audio Recorder.html");
} // namespace HelpPage

struct HelpTopic {
    QString page;  // the file name in the help folder
    QString title; // as the contents list shows it
};
// The help window's contents list, in its order: every page the program opens is in it.
const QList<HelpTopic>& HelpContents();

// The page name a window or a link gives: "Help.chm::/Camera%20Capture.html" or
// "Camera%20Capture.html#keys" both name "Camera Capture.html".
QString HelpPageName(const QString& reference);

// A page's text as a reader sees it: the markup taken out, entities read, blanks folded.
QString HelpPageText(const QString& html);
// The text of the page's <title>, or the empty text.
QString HelpPageTitle(const QString& html);

struct HelpHit {
    QString page;
    QString title;
    int count = 0; // how often the words occur on the page
};
// The pages of the folder whose text holds every word of the query (letter case aside), the
// most hits first, then by title. An empty query finds nothing.
QList<HelpHit> SearchHelp(const QString& dir, const QString& query);

} // namespace rb
