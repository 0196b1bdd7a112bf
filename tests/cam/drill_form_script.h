// A user's steps on the headless program that make a drill point and set its tool in the Drill
// form, then save the NC page's program and the job: for the journeys that read that program.
#pragma once

#include <string>

// A new millimetre job (Preferences, then Ctrl+F4), a plate and a point drawn at (100, 50); the
// point's page (e), its Drill row opens the Drill form, whose tool number row is made current.
inline const std::string TO_THE_DRILL_FORMS_TOOL_NUMBER = R"(wait 500
key Alt+f
wait 300
key e
wait 500
click 505 564
wait 300
key m
wait 300
click 479 156
wait 500
key Ctrl+F4
wait 500
key d
wait 500
key d
wait 300
key r
wait 500
click 943 190
type 0
key Enter
type 100
key Enter
click 943 310
type 100
key Enter
click 943 350
type 200
key Enter
click 868 110
wait 600
click 948 110
wait 600
key a
wait 600
key d
wait 300
key p
wait 500
click 943 150
type 100
key Enter
type 50
key Enter
click 868 110
wait 600
click 948 110
wait 600
move 376 404
wait 500
key e
wait 800
click 730 636
key Enter
wait 800
click 414 300
wait 300
)";

// From there the tool number is set to 11, the factory list's 6 mm drill; the NC tab's program
// is saved, then the job.
inline const std::string DRILL_FORM_SCRIPT = TO_THE_DRILL_FORMS_TOOL_NUMBER + R"(type 11
key Enter
wait 500
dump drill-form
click 462 276
wait 500
key Esc
wait 500
key Esc
wait 600
click 650 31
wait 3000
key Ctrl+S
wait 500
type drill
key Enter
wait 800
click 444 31
wait 1000
key Ctrl+S
wait 500
type drill
key Enter
wait 1000
close
)";
