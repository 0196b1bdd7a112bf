/*
 * Looks a pressed key up in the shared table; the first match wins.
 */
#include "editor/job_file_keys.h"

int job_file_option_of_key(EventCode code) {
  for (const JobFileKey& k : JOB_FILE_KEYS)
    if (k.key == code) return k.option;
  return 0;
}
