// Linked into the control test programs: the test skin session around all
// of their tests.
#include <gtest/gtest.h>

#include "zuruva/testing/skin_session.h"

namespace {

class SkinEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { zuruva::testing::StartTestSkin(); }
  void TearDown() override { zuruva::testing::StopTestSkin(); }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SkinEnvironment);

}  // namespace
