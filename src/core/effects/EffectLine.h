#pragma once
// The effect editor's rules: the fields of each effect page, the effect line OK builds from
// them, and a line read back into them. The window only binds its boxes (found by these
// names) to a set of fields.
#include <QMap>
#include <QString>
#include <QStringList>

namespace rb::effects {

// The pages, in the order of the effects menu, with their icons.
struct EffectPage {
    const char* name;
    int icon;
};
const QList<EffectPage>& EffectPages();
int PageIcon(const QString& page);

struct EffectFields {
    QString page = QStringLiteral("Rotates");
    // The chosen option of the pages that have options, by page: "ptnTurnLeft", ...
    QMap<QString, QString> option;
    // The text boxes by name: "txtCropLeft" -> "0".
    QMap<QString, QString> text;
    bool audioDubEx = false;
};

// Every page's initial values.
EffectFields InitialFields();

// Why OK cannot build the line of the page, or "" when it can: an empty subtitle text, or a
// double quote in a text that the line quotes (it would end the quoted text early).
QString CheckFields(const EffectFields& f);
// The effect line of the page (the fields as typed; optional ones left out when empty).
QString BuildEffectLine(const EffectFields& f);

// Shows the line's page and fills the fields the line names (SetFunction); false, changing
// nothing, for a function no page makes. `builderAudioDubEx` is the builder's choice, which a
// WavSource line's box shows.
bool SetFunction(const QString& sFunValue, EffectFields* f, bool builderAudioDubEx);

// The arguments of a line (between the first "(" and the final ")") split at the commas that
// stand outside quotes, so that a quoted text keeps its commas.
QStringList SplitArguments(const QString& argumentText);

} // namespace rb::effects
