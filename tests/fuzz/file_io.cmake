# Archive extraction over arbitrary bytes.
quorl_add_fuzz_target(unzip LIBS quorl_core)
