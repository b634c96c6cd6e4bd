#pragma once
#include "media/av/MediaInternal.h"

// What libburn says of a disc, as the burner tells it.
#include "media/burn/BurnDrive.h"

namespace rb::media::burn {

// libburn's burn_disc_status value as a DiscStatus.
DiscStatus DiscStatusOfLibburn(int status);

} // namespace rb::media::burn
