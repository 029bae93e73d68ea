# The program's layers, lowest first. A layer is a folder (its own files, not
# its subfolders) or a few named files; a file of a layer may include the
# headers of its own layer and of the layers it USES, and of the layers those
# use in turn, and call what they define, nothing else. This table is the one
# place that lists the layers' folders and says who may use whom: each
# layer's library is made from the sources it gives the layer and links the
# libraries of the layers it uses (cmake/layer_targets.cmake); every build
# checks each include of every source file under these folders against it
# before it compiles anything (cmake/check_layers.sh), and each layer
# library's calls once it is built, before any program links it
# (cmake/check_layer_calls.sh).
#
# A folder ends in "/"; a file is named without its extension (its header and
# its source alike). A file named here belongs to that layer, not its folder's.

# The emulated PC and the run-time services: the platform core.
appgen_layer(platform PATHS platform/)
# The nine screen images, compiled from images/art/ by the imagegen tool.
appgen_layer(images PATHS images/)
appgen_layer(imagegen PATHS images/tools/)
# The program, written against the PC.
appgen_layer(screen PATHS screen/ USES platform images)
appgen_layer(fields PATHS fields/ USES screen)
appgen_layer(forms PATHS forms/ USES fields)
appgen_layer(shell PATHS shell/ USES forms)
# appgen --answers, the terminal edition's alone: its JSON needs nlohmann-json.
appgen_layer(answers PATHS shell/answers_command USES forms)
# The web receiver (appgen-receive, behind nginx and fcgiwrap): the reader
# on a request's body, its answer in JSON (nlohmann-json), the SHA-256 that
# names each file (nettle) and the inbox; left out without nettle.
appgen_layer(receiver PATHS shell/web_receiver shell/sha256 USES forms)

# What a frame means: the looks of its cells, its colours, blink and cursor,
# and its VGA picture and font; every host and the PNG writer take it from here.
appgen_layer(display PATHS platform/display/ USES platform)
# Drop files: what a bulletin board tells a door about its caller.
appgen_layer(door PATHS platform/door/ USES platform)
# Telnet for callers (libtelnet): a socket door's connection and the host's
# telnet entrance, each a session on a pty of its own.
appgen_layer(telnet PATHS platform/telnet/ USES platform)
# The PNG writer and the hosts, each apart: no host uses another, and only
# the terminal's (--show --png) uses the PNG writer.
appgen_layer(png PATHS platform/png/ USES display)
appgen_layer(terminal_host PATHS platform/terminal/ USES png)
appgen_layer(web_host PATHS platform/web/ USES display)
# The tools that write the page's key table from the program's, and its copy
# of the numbers the web host and the page share, at build time.
appgen_layer(web_tools PATHS platform/web/tools/ USES web_host)
# Each edition's entry point: its host running the program. Nothing uses these.
appgen_layer(terminal_main PATHS platform/terminal/terminal_main USES terminal_host shell answers door telnet)
appgen_layer(telnet_main PATHS platform/telnet/telnet_main USES telnet)
appgen_layer(receiver_main PATHS shell/receiver_main USES receiver)
appgen_layer(web_main PATHS platform/web/web_main platform/web/open_application USES web_host shell)

appgen_layer_check()
