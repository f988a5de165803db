/*
 * Plays the key press click; the table passed in is not used.
 */
#include "app/core/UITableViewSoundTapped.h"

#include "platform/media/SystemSound.h"
#include "platform/ui/TableView.h"

void playSoundOnTapped(const ui::TableView& /*table*/) {
    media::SystemSound::play(media::SystemSound::kKeyPressClick);
}
