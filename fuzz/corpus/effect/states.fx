/* Two techniques, render states of every kind of value. */
common
<<<
uniform vec4 vecDiffuseColor;
>>>
vertex V <<<
in vec3 inPosition;
void main() { gl_Position = vec4(inPosition, 1.0); }
>>>
fragment F <<<
out vec4 outColor;
void main() { outColor = vecDiffuseColor; }
>>>
technique Add
{
    pass P0
    {
        VertexShader = V;
        FragmentShader = F;
        AlphaBlendEnable = true;
        SrcBlend = One;
        DestBlend = InvSrcAlpha;
        BlendFactor = 0x7F7F7F7F;
        CullMode = None;
        ZWriteEnable = false;
    }
    pass P1 { VertexShader = V; FragmentShader = F; ZEnable = 1; Lighting = FALSE; }
}
technique Plain { pass Only { VertexShader = V; FragmentShader = F; } }
