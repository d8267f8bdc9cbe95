#pragma once
// transfer/archive.hpp: codeplug archive files: the 512 bytes of the image, nothing else, saved on
// the data drive with a copy on the backup drive, and read back.
#include <string>
#include <string_view>

#include "state/app.hpp"

namespace transfer {

// The F7 save after the menu's checks; the caller has packed the database
// into codeplug_image.  Returns to the caller's title and legend.
void save_disk_file(App& app, int legend);
// The F3 read; the result is codeplug_obtained.
bool read_disk_file(App& app, int legend);

// Archive names as the technician types them (pure, for the screens above).
// Blanks around the name removed.
std::string trim_name(std::string_view typed);
// A name whose second character is ":" keeps its own drive; any other goes
// on the data drive.
std::string full_archive_name(std::string_view name, std::string_view data_drive);
// The same name on the backup drive; empty when the save has no backup pass
// (the name carries a drive other than the data drive).
std::string backup_archive_name(std::string_view name, std::string_view data_drive,
                                std::string_view backup_drive);
// Device names the program will not use as files.
bool refused_for_saving(std::string_view name);
bool refused_for_reading(std::string_view name);

}  // namespace transfer
