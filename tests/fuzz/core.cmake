# Fuzz targets of the core text routines.
quorl_add_fuzz_target(query_string LIBS quorl_core)
