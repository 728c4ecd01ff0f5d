// htslib prints its complaints on stderr; the program's rule is one error
// line of its own. While one of these lives, stderr goes to a scratch file,
// so that htslib's last complaint can be quoted in that line instead.
#pragma once
#include <string>

struct HtsMessages {
    int saved_fd = -1;
    int capture_fd = -1;
};

// Starts capturing (quietly does nothing if no scratch file can be made).
// While it is in force, an exit that htslib makes (it does on an allocation
// failure) is turned into the program's one error line, quoting htslib, the
// removal of the temporaries and exit status 2.
void capture_hts_messages(HtsMessages& m);

// The last line htslib printed since capturing began, without its
// "[E::function] " tag; empty if none.
std::string last_hts_message(const HtsMessages& m);

// The same for the first `end` bytes printed (from hts_messages_size):
// what was last said at that moment, whatever was printed since.
std::string last_hts_message(const HtsMessages& m, long end);

// The bytes printed since capturing began; -1 when not capturing.
long hts_messages_size(const HtsMessages& m);

// Puts stderr back and drops the scratch file.
void release_hts_messages(HtsMessages& m);
