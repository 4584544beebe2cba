// The run state.
