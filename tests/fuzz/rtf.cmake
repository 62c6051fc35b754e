# libFuzzer target for the RTF reader (clang only; built when MARLUNE_FUZZ is ON). The reader's own
# sources are compiled in, so that they carry the fuzzer's coverage instrumentation.
if(MARLUNE_FUZZ)
    get_target_property(rtf_dir rtf SOURCE_DIR)
    get_target_property(rtf_sources rtf SOURCES)
    list(TRANSFORM rtf_sources PREPEND ${rtf_dir}/)
    add_executable(fuzz_rtf ${CMAKE_CURRENT_LIST_DIR}/fuzz_rtf.cpp ${rtf_sources})
    target_include_directories(fuzz_rtf PRIVATE ${rtf_dir})
    target_link_libraries(fuzz_rtf PRIVATE Qt6::Core Qt6::Gui)
    target_compile_options(fuzz_rtf PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(fuzz_rtf PRIVATE -fsanitize=fuzzer,address,undefined)
endif()
