/*
 * Converts between the effects window's fields and a single effect line. EffectFields holds the
 * current page, each page's option choice and the text boxes by name. InitialFields gives the
 * starting values, CheckFields refuses what can't be written, and BuildEffectLine writes the line
 * for the current page. SetFunction reads a line back into the fields, splitting its arguments
 * with SplitArguments and matching named arguments wherever they stand. EffectPages pairs each
 * page with its icon number.
 */
#include "EffectLine.h"

namespace rb::effects {

namespace {

// Wraps the text in double quotes without escaping, and CheckFields refuses quotes in every field
// written this way.
QString q(const QString& s) {
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// A quoted element without its quotes.
QString unquote(QString s) {
    // Trims first; a lone quote or an unbalanced one is returned as it is.
    s = s.trimmed();
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        return s.mid(1, s.size() - 2);
    return s;
}

// The value of a named element ("x=20" -> "20") when its name is `name`; null otherwise.
QString named(const QString& element, const char* name) {
    const QString e = element.trimmed();
    const int eq = e.indexOf(QLatin1Char('='));
    if (eq < 0 || e.left(eq).trimmed() != QLatin1String(name)) return QString();
    const QString value = e.mid(eq + 1).trimmed();
    // Null is kept for a name that doesn't match, so "x=" gives an empty string rather than null.
    return value.isNull() ? QStringLiteral("") : value;
}

} // namespace

// These are the same icon numbers GetIconEffectIdByName gives by effect kind: Rotates matches
// Turn's 21, and the sound page matches WavSource's 17.
const QList<EffectPage>& EffectPages() {
    static const QList<EffectPage> pages = {
        {"Rotates", 21},   {"SubTitle", 22}, {"Reverse", 23}, {"Flip", 24}, {"Borders", 25}, {"Crop", 26},
        {"Letterbox", 27}, {"Blur", 28},     {"Sharpen", 29}, {"Fade", 30}, {"AudioDub", 17}};
    return pages;
}

// Gives 0 for an unknown page name; the comparison is exact and case-sensitive.
int PageIcon(const QString& page) {
    for (const EffectPage& p : EffectPages())
        if (page == QLatin1String(p.name)) return p.icon;
    return 0;
}

// Rotates starts on turn left, Flip on horizontal and Fade on fade in. The boxes start empty, at
// 0, or with the subtitle's sample text and the fade's 100 frames and 24.0 fps.
EffectFields InitialFields() {
    EffectFields f;
    f.option = {{QStringLiteral("Rotates"), QStringLiteral("ptnTurnLeft")},
                {QStringLiteral("Flip"), QStringLiteral("ptnFlipHorizontal")},
                {QStringLiteral("Fade"), QStringLiteral("ptnFadeIn")}};
    const QString zero = QStringLiteral("0");
    f.text = {{QStringLiteral("txtSubTitleText"), QStringLiteral("Text")},
              {QStringLiteral("txtSubTitleX"), QString()},
              {QStringLiteral("txtSubTitleY"), QString()},
              {QStringLiteral("txtSubTitleFont"), QString()},
              {QStringLiteral("txtSubTitleSize"), QString()},
              {QStringLiteral("txtSubTitleColor"), QString()},
              {QStringLiteral("txtSubTitleFirstFrame"), QString()},
              {QStringLiteral("txtSubTitleLastFrame"), QString()},
              {QStringLiteral("txtBroderLeft"), zero},
              {QStringLiteral("txtBroderTop"), zero},
              {QStringLiteral("txtBroderRight"), zero},
              {QStringLiteral("txtBroderBottom"), zero},
              {QStringLiteral("txtBroderColor"), QString()},
              {QStringLiteral("txtCropLeft"), zero},
              {QStringLiteral("txtCropTop"), zero},
              {QStringLiteral("txtCropWidth"), zero},
              {QStringLiteral("txtCropHeight"), zero},
              {QStringLiteral("txtLetterboxTop"), zero},
              {QStringLiteral("txtLetterboxBottom"), zero},
              {QStringLiteral("txtLetterboxX1"), QString()},
              {QStringLiteral("txtLetterboxX2"), QString()},
              {QStringLiteral("txtLetterboxColor"), QString()},
              {QStringLiteral("txtBlurAmount"), zero},
              {QStringLiteral("txtSharpenAmount"), zero},
              {QStringLiteral("txtFadeFrames"), QStringLiteral("100")},
              {QStringLiteral("txtFadeColor"), zero},
              {QStringLiteral("txtFadeFps"), QStringLiteral("24.0")},
              {QStringLiteral("txtAudioDubWavFile"), QString()}};
    return f;
}

// Returns an empty string when the fields can be written, otherwise the message to show. Only the
// subtitle and sound pages are checked, and these are the only pages whose values BuildEffectLine
// puts in quotes.
QString CheckFields(const EffectFields& f) {
    const auto t = [&](const char* name) { return f.text.value(QLatin1String(name)); };
    if (f.page == QLatin1String("SubTitle")) {
        if (t("txtSubTitleText").isEmpty()) return QStringLiteral("SubTitle text must be specified.");
        if (t("txtSubTitleText").contains(QLatin1Char('"')) ||
            t("txtSubTitleFont").contains(QLatin1Char('"')))
            return QStringLiteral("The subtitle text and font cannot hold a double quote (\").");
    }
    if (f.page == QLatin1String("AudioDub") && t("txtAudioDubWavFile").contains(QLatin1Char('"')))
        return QStringLiteral("The WAV file's path cannot hold a double quote (\").");
    return QString();
}

// Writes the line for f.page only and ignores other pages' boxes; an unknown page gives an empty
// string.
QString BuildEffectLine(const EffectFields& f) {
    const auto t = [&](const char* name) { return f.text.value(QLatin1String(name)); };
    // An optional named argument, left out when its box is empty: opt("x", "20") gives ", x=20".
    const auto opt = [&](const char* name, const QString& value) {
        return value.isEmpty() ? QString()
                               : QStringLiteral(", ") + QLatin1String(name) + QLatin1Char('=') + value;
    };
    const QString& page = f.page;
    const QString option = f.option.value(page);
    if (page == QLatin1String("Rotates")) {
        if (option == QLatin1String("ptnTurnRight")) return QStringLiteral("TurnRight (videoclip)");
        if (option == QLatin1String("ptnTurn180")) return QStringLiteral("Turn180 (videoclip)");
        // Any option other than right or 180, including none, turns left.
        return QStringLiteral("TurnLeft (videoclip)");
    }
    if (page == QLatin1String("SubTitle")) {
        QString line = QStringLiteral("Subtitle (videoclip");
        // An empty text is left out of the line; CheckFields refuses it for this page.
        if (!t("txtSubTitleText").isEmpty()) line += QStringLiteral(", ") + q(t("txtSubTitleText"));
        line += opt("x", t("txtSubTitleX")) + opt("y", t("txtSubTitleY"));
        if (!t("txtSubTitleFont").isEmpty()) line += QStringLiteral(", font=") + q(t("txtSubTitleFont"));
        line += opt("size", t("txtSubTitleSize")) + opt("text_color", t("txtSubTitleColor")) +
                opt("first_frame", t("txtSubTitleFirstFrame")) + opt("last_frame", t("txtSubTitleLastFrame"));
        return line + QLatin1Char(')');
    }
    if (page == QLatin1String("Reverse")) return QStringLiteral("Reverse (videoclip)");
    if (page == QLatin1String("Flip"))
        return option == QLatin1String("ptnFlipVertical") ? QStringLiteral("FlipVertical (videoclip)")
                                                          : QStringLiteral("FlipHorizontal (videoclip)");
    const QString sep = QStringLiteral(", ");
    // The four sizes are positional and always written, from boxes that start at 0; only the color
    // is named and optional.
    if (page == QLatin1String("Borders"))
        return QStringLiteral("AddBorders (videoclip") + sep + t("txtBroderLeft") + sep + t("txtBroderTop") +
               sep + t("txtBroderRight") + sep + t("txtBroderBottom") + opt("color", t("txtBroderColor")) +
               QLatin1Char(')');
    if (page == QLatin1String("Crop"))
        return QStringLiteral("Crop (videoclip") + sep + t("txtCropLeft") + sep + t("txtCropTop") + sep +
               t("txtCropWidth") + sep + t("txtCropHeight") + QLatin1Char(')');
    if (page == QLatin1String("Letterbox"))
        return QStringLiteral("Letterbox (videoclip") + sep + t("txtLetterboxTop") + sep +
               t("txtLetterboxBottom") + opt("x1", t("txtLetterboxX1")) + opt("x2", t("txtLetterboxX2")) +
               opt("color", t("txtLetterboxColor")) + QLatin1Char(')');
    if (page == QLatin1String("Blur"))
        return QStringLiteral("Blur (videoclip") + sep + t("txtBlurAmount") + QLatin1Char(')');
    if (page == QLatin1String("Sharpen"))
        return QStringLiteral("Sharpen (videoclip") + sep + t("txtSharpenAmount") + QLatin1Char(')');
    // Anything but ptnFadeOut fades in. The frame count stays positional, while color and fps are
    // always written by name.
    if (page == QLatin1String("Fade"))
        return (option == QLatin1String("ptnFadeOut") ? QStringLiteral("FadeOut (videoclip")
                                                      : QStringLiteral("FadeIn (videoclip")) +
               sep + t("txtFadeFrames") + QStringLiteral(", color=") + t("txtFadeColor") +
               QStringLiteral(", fps=") + t("txtFadeFps") + QLatin1Char(')');
    // The path is quoted as entered; CheckFields keeps quotes out of it.
    if (page == QLatin1String("AudioDub"))
        return QStringLiteral("WavSource (") + q(t("txtAudioDubWavFile")) + QLatin1Char(')');
    return QString();
}

// Splits on commas outside double quotes and keeps the quotes and blanks in each piece. For
// example, videoclip, "a, b", x=3 gives videoclip, then "a, b" and x=3, each with its leading
// blank. An empty text gives one empty piece.
QStringList SplitArguments(const QString& argumentText) {
    QStringList out;
    QString current;
    bool quoted = false;
    for (const QChar c : argumentText) {
        if (c == QLatin1Char('"')) quoted = !quoted;
        if (c == QLatin1Char(',') && !quoted) {
            out << current;
            current.clear();
        } else {
            current += c;
        }
    }
    out << current;
    return out;
}

// Recognises a line by the function name before its first bracket and fills that page's boxes. It
// sets f->page and, for pages with choices, sets the option to "ptn" plus the function name, so
// FadeOut gives ptnFadeOut. Boxes whose argument is absent keep their values. A line without a
// bracket, or with an unknown function, returns false and leaves f unchanged.
bool SetFunction(const QString& sFunValue, EffectFields* f, bool builderAudioDubEx) {
    const int bracket = sFunValue.indexOf(QLatin1Char('('));
    if (bracket < 0) return false;
    const QString name = sFunValue.left(bracket).trimmed();
    QString args = sFunValue.mid(bracket + 1);
    // The last character is dropped whatever it is, so the line must end in its closing bracket.
    args.chop(1); // the closing bracket
    const QStringList e = SplitArguments(args);
    // Element 0 is the clip. A position past the end reads as null, and set skips null, so absent
    // arguments don't clear boxes.
    const auto at = [&](int i) { return i < e.size() ? e[i].trimmed() : QString(); };
    auto set = [&](const char* box, const QString& value) {
        if (!value.isNull()) f->text[QLatin1String(box)] = value;
    };
    // Elements after the fixed ones are read by their names, each wherever it stands.
    auto byName = [&](int from, std::initializer_list<std::pair<const char*, const char*>> names,
                      bool quotedFont) {
        // Every element is tried against every name, so a repeated name leaves its last value.
        // Only the font is unquoted, matching BuildEffectLine, which quotes only the font among
        // named arguments.
        for (int i = from; i < e.size(); ++i)
            for (const auto& [arg, box] : names) {
                QString v = named(e[i], arg);
                if (v.isNull()) continue;
                if (quotedFont && QLatin1String(arg) == QLatin1String("font")) v = unquote(v);
                set(box, v);
            }
    };
    if (name == QLatin1String("Subtitle")) {
        f->page = QStringLiteral("SubTitle");
        // The text is the first argument after the clip, positional and quoted.
        if (e.size() > 1) set("txtSubTitleText", unquote(e[1]));
        byName(2,
               {{"x", "txtSubTitleX"},
                {"y", "txtSubTitleY"},
                {"font", "txtSubTitleFont"},
                {"size", "txtSubTitleSize"},
                {"text_color", "txtSubTitleColor"},
                {"first_frame", "txtSubTitleFirstFrame"},
                {"last_frame", "txtSubTitleLastFrame"}},
               true);
    } else if (name == QLatin1String("TurnLeft") || name == QLatin1String("TurnRight") ||
               name == QLatin1String("Turn180")) {
        f->page = QStringLiteral("Rotates");
        f->option[f->page] = QStringLiteral("ptn") + name;
    } else if (name == QLatin1String("Reverse")) {
        f->page = QStringLiteral("Reverse");
    } else if (name == QLatin1String("FlipHorizontal") || name == QLatin1String("FlipVertical")) {
        f->page = QStringLiteral("Flip");
        f->option[f->page] = QStringLiteral("ptn") + name;
    } else if (name == QLatin1String("AddBorders")) {
        f->page = QStringLiteral("Borders");
        set("txtBroderLeft", at(1));
        set("txtBroderTop", at(2));
        set("txtBroderRight", at(3));
        set("txtBroderBottom", at(4));
        byName(5, {{"color", "txtBroderColor"}}, false);
    } else if (name == QLatin1String("Crop")) {
        f->page = QStringLiteral("Crop");
        set("txtCropLeft", at(1));
        set("txtCropTop", at(2));
        set("txtCropWidth", at(3));
        set("txtCropHeight", at(4));
    } else if (name == QLatin1String("Letterbox")) {
        f->page = QStringLiteral("Letterbox");
        set("txtLetterboxTop", at(1));
        set("txtLetterboxBottom", at(2));
        byName(3, {{"x1", "txtLetterboxX1"}, {"x2", "txtLetterboxX2"}, {"color", "txtLetterboxColor"}},
               false);
    } else if (name == QLatin1String("Blur")) {
        f->page = QStringLiteral("Blur");
        set("txtBlurAmount", at(1));
    } else if (name == QLatin1String("Sharpen")) {
        f->page = QStringLiteral("Sharpen");
        set("txtSharpenAmount", at(1));
    } else if (name == QLatin1String("FadeIn") || name == QLatin1String("FadeOut")) {
        f->page = QStringLiteral("Fade");
        f->option[f->page] = QStringLiteral("ptn") + name;
        set("txtFadeFrames", at(1));
        byName(2, {{"color", "txtFadeColor"}, {"fps", "txtFadeFps"}}, false);
    } else if (name == QLatin1String("WavSource")) {
        f->page = QStringLiteral("AudioDub");
        set("txtAudioDubWavFile", unquote(args));
        // The dub choice isn't in this line, so it is taken from the caller.
        f->audioDubEx = builderAudioDubEx;
    } else {
        return false;
    }
    return true;
}

} // namespace rb::effects
