// The archive operations a job run can make: registers each leaf class
// with the operation factory (archop::set_maker). Called by the run before
// its first operation; registering again does no harm.
#pragma once

void register_operation_classes();
