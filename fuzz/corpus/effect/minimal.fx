vertex V <<<
void main() { gl_Position = vec4(0.0); }
>>>
fragment F <<<
out vec4 c;
void main() { c = vec4(1.0); }
>>>
technique T { pass P { VertexShader = V; FragmentShader = F; } }
