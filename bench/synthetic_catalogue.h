// A generated catalogue for measurements: categories x artists x albums x
// tracks with realistic name and path lengths. Kept in the cache directory
// and reused while its shape is the same.
#pragma once

#include <cstdint>
#include <string>

namespace trackwise::bench {

struct CatalogueShape {
  int categories = 100;
  int artistsPerCategory = 100;
  int albumsPerArtist = 10;
  int tracksPerAlbum = 10;
  std::int64_t tracks() const {
    return std::int64_t{categories} * artistsPerCategory * albumsPerArtist * tracksPerAlbum;
  }
};

// The shape for about `tracks` tracks: 100 artists of 10 albums of 10 tracks
// per category, with as many categories as it takes.
CatalogueShape ShapeFor(std::int64_t tracks);

// Path of a catalogue of that shape, generated first if it is not cached.
std::string SyntheticCatalogue(const CatalogueShape& shape);

}  // namespace trackwise::bench
