// Starting the production somewhere in the middle, for anyone checking one screen.
#include "director/director.h"
#include "director/director_state.h"
#include "director/music_sync.h"

int director_seek(float seconds) {
    seek_music(seconds);
    int position = 0;
    while (position < schedule_length() - 1 && screen_end_time(position) <= seconds) ++position;
    return position;
}
