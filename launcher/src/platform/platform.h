// platform/platform.h — everything the back end asks of the operating system.
// The only place that includes system headers; linux/ implements it.
#pragma once
