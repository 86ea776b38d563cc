// The help window: what the help hot key shows, on the window kit.
//
// The program defines help once at start-up; from then on every key read of
// the kit answers the hot key (F1) and the second help key (Ctrl-\, for
// terminals that keep F1 for themselves) with the help window for the
// current help category:
//
//   define_help({"KELPDAY.HLP", kit::kKeyF1, 0x1b, 0x1b, 0x1f, 0x71, place});
//
// The window opens at rows 3-21, columns 8-71 with a single-line border and
// the title "[ Help ]", then the definition's open hook may move and resize
// it. It shows the category's text from the help file (see help_file.h) page
// by page: PgUp and PgDn turn pages, the bottom border says which of them
// work, arrow keys and first letters move the bar among the page's
// cross-references, Enter follows one and Esc closes the window. Without a
// category, without a file, or for a category the file lacks, the window
// says so and waits for a key. Afterwards the screen, the cursor, the mouse
// mode, the Esc switch, the hot keys and the help category are as before.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "help/help_locate.h"

#include "kit/help.h"
#include "kit/keys.h"

namespace kelpday {

// The second help key, Ctrl-\, as the kit's key reads report it.
kit::Key help_second_key();

// Stores the definition in the kit, installs the help window as its help
// display and the second help key. The help file is looked for in the
// current directory, then in search_dirs (see help_locate.h). 0 on success,
// as kit::help_define.
int define_help(kit::HelpDefinition def,
                std::vector<std::string> search_dirs = default_help_dirs());

// The page prompt on the bottom border: nine characters, made of the
// border's horizontal character and "PgUp/PgDn", "PgUp" or "PgDn".
std::string help_page_prompt(int page, bool last, std::uint8_t border_char);

}  // namespace kelpday
