// What the burner window says of a disc, from the states and media profiles libburn reports.
#include "media/burn/LibburnStates.h"

#include <gtest/gtest.h>
#include <libburn/libburn.h>

using namespace rb::media::burn;

TEST(LibburnStates, DiscStatesAsTheWindowShowsThem) {
    // Media profile numbers, named for the disc each stands for; any profile that is not a CD
    // gives "Not a CD." whatever the disc's state.
    constexpr int cdr = 0x09, cdrw = 0x0a, cdrom = 0x08, dvdr = 0x11, dvdrw = 0x1a, bdrom = 0x40;
    const struct {
        burn::burn_disc_status status;
        // Profile 0 is given where the state alone decides the text, as with no disc or a drive in
        // use.
        int profile;
        const char* text;
    } cases[] = {
        {burn::BURN_DISC_BLANK, cdr, ""},
        {burn::BURN_DISC_BLANK, cdrw, ""},
        {burn::BURN_DISC_APPENDABLE, cdr, ""},
        {burn::BURN_DISC_EMPTY, 0, "No disc."},
        {burn::BURN_DISC_FULL, cdr, "The disc is not blank."},
        {burn::BURN_DISC_FULL, cdrom, "The disc is not blank."},
        {burn::BURN_DISC_BLANK, dvdr, "Not a CD."},
        {burn::BURN_DISC_APPENDABLE, dvdrw, "Not a CD."},
        {burn::BURN_DISC_FULL, bdrom, "Not a CD."},
        {burn::BURN_DISC_APPENDABLE, cdrw, ""},
        {burn::BURN_DISC_UNREADY, 0, "The disc is not ready."},
        {burn::BURN_DISC_UNSUITABLE, 0, "This disc cannot be written."},
        {burn::BURN_DISC_UNGRABBED, 0, "The drive is in use by another program."},
    };
    // Each libburn status goes through DiscStatusOfLibburn first, so every case checks the
    // conversion and the text together; an empty text means the window reports nothing against
    // writing.
    for (const auto& c : cases)
        EXPECT_EQ(DiscStateText(DiscStatusOfLibburn(c.status), c.profile), c.text)
            << int(c.status) << " profile " << c.profile;
}
