#pragma once

namespace ui {
class TableView;
}

// The tap sound for lists: the system sound 1104 ("tock"), once.
void playSoundOnTapped(const ui::TableView& table);
