# Who publishes the program, its name, and who holds its copyright: set once
# for the installer, the .deb and the Windows program's version resource.
# The vendor is cached, so that scripts/package, which makes the installers,
# reads it; package also reads this line before it builds, to check that the
# signing certificate names the same publisher.
set(QUENDAL_VENDOR "The Quendal developers" CACHE INTERNAL "")
set(QUENDAL_PRODUCT_NAME "Quendal")
# The project's public address, as https://host/path: the installers' About
# link, the .deb's Homepage, the bill of materials' website and the manual
# page's SEE ALSO. Empty, each of those is left out. Cached for
# scripts/package, as the vendor is.
set(QUENDAL_HOME "" CACHE INTERNAL "")

# The licence's copyright line, the year and the holder; then its terms,
# after that line.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE quendal_licence)
if(NOT quendal_licence MATCHES "Copyright \\(c\\) ([^\n]*)\n")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEAR HOLDER\"")
endif()
set(QUENDAL_COPYRIGHT "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n" "" QUENDAL_LICENCE_TERMS "${quendal_licence}")
string(STRIP "${QUENDAL_LICENCE_TERMS}" QUENDAL_LICENCE_TERMS)
