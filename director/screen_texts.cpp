#include "director/screen_texts.h"


// Texts 1-3 are laid out for the console's small font (4 x 8 pixel cells at scale 1): '^' is the
// font's circled C. Text 2 is centred by its set-up as if 83 columns wide, text 3 starts at the
// left margin.
namespace {

const char boot_banner[] =
    "\r"
    "Copyright ^ 1986 Orrery Ltd.\r"
    "All rights reserved.\r"
    "Kestrel OS rel. 3.14\r"
    "@";

const char group_logo_large[] =
    "\r"
    "\r"
    "         _____  __   __ ____ __     __     __    __  _____  ________ __   __\r"
    "       _/:::/_ //   // /::/ //     //     //_  _// _/:::/_ /::::::/ //   //\r"
    "       //   // //   //  //  //     //     /:/__/:/ //   //    //    //   //\r"
    "      //   // //   //  //  //     //     /::::::/ //   //    //    //   //\r"
    "      //   // //   //  //  //     //     // // // //   //    //    //___//\r"
    "     //   // //   //  //  //     //     //    // //   //    //    /:::::/\r"
    "     // _ // //   //  //  //     //     //    // //   //    //    //   //\r"
    "    // /_// //   //  //  //     //     //    // //   //    //    //   //\r"
    "    //__//_ //___// _//_ //____ //____ //    // //___//    //    //   //\r"
    "    /:/ //  /:::/  /::/ /::::/ /::::/ //    //  /:::/     //    //   //\r"
    "         /\r"
    "   :.:.:.:.:.:.:.:.:.:.:.:.:.:.:.:.:.:.:.:.:.:.:.:.:\r"
    "    . . . . . . . . . . . . . . . . . . . . . . . . \r"
    " . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . .  nib/qm\r"
    "\r"
    "      Quillmoth proudly presents a brand new production: Driftwane\r"
    "      released at Marrowfest 2012, the 4th of August\r"
    "\r"
    "  Needs at least 1 MB of free memory. Remove resident tools and\r"
    "  reset the machine before loading if the picture turns to garbage.\r"
    "@";

const char group_logo_small[] =
    "\r"
    "\r"
    "    ____ _  _ _ _    _    __ __ ____ ____ _  _\r"
    "    /::/ /  / / /    /    //_// /::/ /::/ /  /\r"
    "   /  / /  / / /    /    / / / /  /  /   /__/\r"
    "   / _/ /  / / /    /    / / / /  /  /   /::/\r"
    "  /_// /__/ / /___ /___ /nib/ /__/  /   /  /\r"
    "  /::/ /::/ / /::/ /::/ /   / /::/  /   /  /\r"
    "quillmoth - stirring up the scene since 1993\r"
    "\r"
    "@";

}  // namespace

const char empty_screen_text[] = "@";

const char* const screen_texts[screen_text_count] = {
    "Quillmoth - Driftwane",
    boot_banner,
    group_logo_large,
    group_logo_small,
    "\r we are back@",
    "\r   dri\r  ftw\r ane@",
    "\r     released\r        by\r\r**             **\r *             * \r\r        at\r     marrowfest\r"
    "       2012@",
    "\rprogram\r  vok @",
    "\r music \rtallwick@",
    "\r greetings to elites \r fuckings to lamers!@",
    // The greeted groups, alphabetical.
    "\r amberlynx@",
    "\r blotchwerk@",
    "\r cindermoss@",
    "\r dunewright@",
    "\r emberquay@",
    "\r fernpulse@",
    "\r glimmerhut@",
    "\r hollowtine@",
    "\r inkbarrow@",
    "\r jadewhisk@",
    "\r kelpforge@",
    "\r lumenrook@",
    "\r nettlebox@",
    "\r orbweave@",
    "\r pipsqueal@",
    "\r quartzling@",
    "\r\r driftwane@",
};

TextMetrics text_metrics;

TextMetrics measure_text(const char* text) {
    TextMetrics m;
    int run = 0;
    const char* p = text;
    for (; *p != '\0'; ++p) {
        if (*p == '\r') {
            if (run > m.text_widest) m.text_widest = run;
            m.text_breaks += 1;
            run = 0;
        } else {
            run += 1;
        }
    }
    if (run > m.text_widest) m.text_widest = run;
    m.text_length = static_cast<int>(p - text);
    return m;
}

