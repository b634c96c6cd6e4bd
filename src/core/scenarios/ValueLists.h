#pragma once
// The fixed lists a scenario's list fields choose from. The order is part of the file
// format: the conversion control receives an item's position + 1.
#include <QString>
#include <QStringList>

namespace rb {

const QStringList& PrefixList();          // 6 output naming patterns
const QStringList& ConvertToList();       // 18 destination formats
const QStringList& VideoCodecList();      // 18
const QStringList& VideoResolutionList(); // 20
const QStringList& VideoRateList();       // 19
const QStringList& VideoAspectList();     // 8
const QStringList& VideoFPSList();        // 10
const QStringList& AudioCodecList();      // 18
const QStringList& AudioRateList();       // 13
const QStringList& AudioSampleList();     // 7
const QStringList& AudioChannelsList();   // 3
const QStringList& AudioProfileList();    // 3

// The list a list field's element name chooses from; nullptr for number and check fields.
const QStringList* ValueListFor(const QString& element);

// Position + 1 of an item in its list, as the conversion control takes it; 0 when the
// text is not an item of the list.
int ListPosition(const QStringList& list, const QString& item);

} // namespace rb
