// Fixture of the display-filter tests: one manager per test, run with tiles
// of 16 and of 256 pixels; images made here are destroyed with the fixture.
#pragma once
#include "support/display/DisplayFilterFixture.h"
#include "support/display/DisplayTestSupport.h"

using DisplayTest = DisplayFilterTest;
