// Where the programs' help sends bug reports and suggestions, each address
// at the 26th character. The package's contact (cmake/install.cmake,
// packaging/) is the same address.
#pragma once

#define LUMRA_CONTACT_LINES                         \
    " Report bugs to:         bugs@lumra.invalid\n" \
    " Send suggestions to:    ideas@lumra.invalid\n"
