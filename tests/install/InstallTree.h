#pragma once
// Runs installed programs the way a user's shell would: a fresh home, none of the test
// environment's folders, no screen.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace rb::test {

struct Ran {
    int code = -1;
    QString out;
    QString err;
};

// A fresh user: HOME is `home`; REELBATCH_HOME, the XDG folders and the screen are unset.
QProcessEnvironment FreshUser(const QString& home);
Ran RunWith(const QString& program, const QStringList& args, const QProcessEnvironment& env,
            int timeoutMs = 120000);
// The first line of the PNG's header: its width and height, or 0 x 0 when it is no PNG.
QSize PngSize(const QString& path);

} // namespace rb::test
