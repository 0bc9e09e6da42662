/*
 * Checks download_status_failure's text: the HTTP code with its standard reason phrase where one
 * is known, the bare code otherwise, in backticks.
 */
#include "update/updater.h"

#include <gtest/gtest.h>

namespace qv::update {

TEST(UpdateDownload, StatusFailureNamesTheCodeAndItsReason) {
  EXPECT_EQ(download_status_failure(404), "`Download request failed with status: 404 Not Found`");
  EXPECT_EQ(download_status_failure(503), "`Download request failed with status: 503 Service Unavailable`");
  EXPECT_EQ(download_status_failure(599), "`Download request failed with status: 599`");
}

}  // namespace qv::update
