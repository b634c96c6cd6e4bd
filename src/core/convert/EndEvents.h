#pragma once
// What happens when a run ends without abort: the sound, the destination folder, the notice
// program and the turn-off countdown. The core decides; the window or the command line acts.
#include <QString>
#include <QStringList>

namespace rb {

struct EndEventChecks {
    bool playSound = false;
    bool openDestinationFolder = false;
    bool turnOffComputer = false;
};

struct EndEventsPlan {
    QString soundToPlay;        // empty: no sound
    QString folderToOpen;       // empty: none
    QString noticeCommand;      // empty: no program
    bool startCountdown = false; // 30 seconds, then the shutdown request
};

// DoEndEvents' decisions, from the window's check boxes, the stored options and whether the
// window's own run had an error (no turn-off after one).
EndEventsPlan PlanEndEvents(const EndEventChecks& checks, const QString& destFolder, bool runFailed);

// Starts the notice program's command line as a program with its arguments, never through a
// shell; returns false when it could not start.
bool StartNoticeProgram(const QString& commandLine);

} // namespace rb
