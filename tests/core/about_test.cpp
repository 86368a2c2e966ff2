/*
 * Pins AboutTitle() to its exact text, including the version and the spacing.
 */
#include <gtest/gtest.h>

#include "app/about.h"

namespace trackwise::app {
namespace {

TEST(About, TitleLineCarriesTheVersionWithTwoBlanksAroundTheHyphen) {
  EXPECT_EQ(AboutTitle(), "Trackwise  -  Version 1.1.8");
}

}  // namespace
}  // namespace trackwise::app
