#pragma once
// The codes a conversion reports with its error event. Three are warnings, after which the
// output is written: kAdjusted (the conversion goes on with a value the encoder or container
// can take), kSourceEndedEarly and kNote. Every other code means the conversion failed and left no
// output behind.

namespace rb::media {

enum ConvertErrorCode {
    kSourceUnreadable = 1,  // the source cannot be opened, or holds no stream that can be decoded
    kDestinationFailed = 2, // the output cannot be created, written or renamed into place
    kCodecUnavailable = 3,  // no encoder in this build, or the container cannot hold the codec
    kDecodeFailed = 4,      // reading or decoding the source failed part-way
    kEncodeFailed = 5,      // an encoder, filter or the container refused to work
    kAdjusted = 6,          // a value was changed to the nearest one the encoder can take
    kNothingToConvert = 7,  // the source has no stream the chosen format keeps
    kBusy = 8,              // a conversion is already running on this control
    kSizeLimitTooSmall = 9, // the size limit cannot hold even the start of the file
    kBadSettings = 10,      // a setting is out of range (an unknown format, a start past the end)
    kSourceEndedEarly = 11, // the source ended before its stated duration; the output holds what it had
    kNote = 12,             // a line for the log about how the source is read (a join's parts read as one)
};

} // namespace rb::media
