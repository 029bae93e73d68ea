# The layers as cmake/layers.cmake writes them to the rules file, one line
# each: "layer NAME paths PATH... uses LAYER...". Shared by check_layers.sh
# (includes) and check_layer_calls.sh (calls), so that both read one rule.
#
# read_layer_rules(FILE) fills layers[1..layer_count], declared[NAME],
# folder_layer[FOLDER/] and file_layer[MODULE] (the paths), and reach[A, B]
# for every layer B that layer A uses or reaches through the layers it uses.
# A use of a layer not declared before it stops the check with status 2.
function read_layer_rules(rules,    line, n, word, name, mode, i, j) {
  while ((getline line < rules) > 0) {
    n = split(line, word, " ")
    if (word[1] != "layer") continue
    name = word[2]
    layers[++layer_count] = name
    declared[name] = 1
    mode = ""
    for (i = 3; i <= n; i++) {
      if (word[i] == "paths" || word[i] == "uses") { mode = word[i]; continue }
      if (mode == "paths") {
        if (word[i] ~ /\/$/) folder_layer[word[i]] = name
        else file_layer[word[i]] = name
      } else if (mode == "uses") {
        if (!(word[i] in declared)) {
          print "layers: " name " uses " word[i] ", which is not declared before it" > "/dev/stderr"
          exit 2
        }
        reach[name, word[i]] = 1
        for (j = 1; j < layer_count; j++)
          if ((word[i], layers[j]) in reach) reach[name, layers[j]] = 1
      }
    }
  }
  close(rules)
}
function allowed(from, to) { return from == to || ((from, to) in reach) }
# FROM and the layers it may use, for a message.
function allowed_list(from,    i, text) {
  text = from
  for (i = 1; i <= layer_count; i++)
    if ((from, layers[i]) in reach) text = text ", " layers[i]
  return text
}
