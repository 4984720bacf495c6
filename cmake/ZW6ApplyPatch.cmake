# Applies one patch to a folder of sources, each hunk only where its whole context
# matches: with patch's default fuzz a hunk whose surroundings had changed (another
# version of the framework) could land in a shifted place without a word. A patch that
# does not apply so stops the configure with patch's own report.
# Included by ZW6JucePatches.cmake; also runs as a script, as its test does:
#   cmake -DZW6_PATCH_DIR=<folder> -DZW6_PATCH_FILE=<patch> -P ZW6ApplyPatch.cmake

function(zw6_apply_patch directory patch_file)
    find_program(ZW6_PATCH_PROGRAM patch REQUIRED)
    execute_process(COMMAND "${ZW6_PATCH_PROGRAM}" -p1 --forward --batch --no-backup-if-mismatch --fuzz=0
                            -d "${directory}" -i "${patch_file}"
                    RESULT_VARIABLE patch_result
                    OUTPUT_VARIABLE patch_output
                    ERROR_VARIABLE patch_output)
    if(NOT patch_result EQUAL 0)
        message(FATAL_ERROR "The patch ${patch_file} does not apply to ${directory}:\n${patch_output}")
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    zw6_apply_patch("${ZW6_PATCH_DIR}" "${ZW6_PATCH_FILE}")
endif()
