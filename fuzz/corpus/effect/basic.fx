// Basic shaders for mesh effects. The engine sets, before every mesh draw:
//   matWorldViewProj, matWorld, matInvTransposeWorld   (row-vector matrices)
//   vecLightDir  direction the light travels (the camera's view direction, negated)
//   vecEye       camera position
//   vecDiffuseColor, vecSpecularColor
//   txScene      the scene texture (white when none is bound)
// Format of this file: see orka/pyre/device/EffectFile.cpp.

common
<<<
uniform mat4 matWorldViewProj;
uniform mat4 matWorld;
uniform mat4 matInvTransposeWorld;
uniform vec4 vecLightDir;
uniform vec4 vecEye;
uniform vec4 vecDiffuseColor;
uniform vec4 vecSpecularColor;
uniform sampler2D txScene;
>>>

vertex VS_Specular
<<<
in vec3 inPosition;
in vec3 inNormal;
in vec2 inTexCoord;
out vec3 vNormal;
out vec3 vView;
out vec2 vTexCoord;
void main()
{
    gl_Position = vec4(inPosition, 1.0) * matWorldViewProj;
    vec3 worldPos = (vec4(inPosition, 1.0) * matWorld).xyz;
    vNormal = (vec4(inNormal, 0.0) * matInvTransposeWorld).xyz;
    vView = vecEye.xyz - worldPos;
    vTexCoord = inTexCoord;
}
>>>

fragment PS_Specular
<<<
in vec3 vNormal;
in vec3 vView;
in vec2 vTexCoord;
out vec4 outColor;
void main()
{
    vec3 n = normalize(vNormal);
    vec3 l = normalize(vecLightDir.xyz);
    vec3 v = normalize(vView);
    // Light arrives from direction l: surfaces facing it (n . l > 0) are lit.
    float diffuse = max(dot(n, l), 0.0);
    vec3 r = reflect(-l, n);
    float specular = diffuse > 0.0 ? pow(max(dot(r, v), 0.0), 16.0) : 0.0;
    vec4 texel = texture(txScene, vTexCoord);
    vec3 ambient = vec3(0.1);
    vec3 color = texel.rgb * (ambient + vecDiffuseColor.rgb * diffuse) +
                 vecSpecularColor.rgb * specular;
    outColor = vec4(clamp(color, 0.0, 1.0), texel.a);
}
>>>

vertex VS_Plain
<<<
in vec3 inPosition;
in vec2 inTexCoord;
out vec2 vTexCoord;
void main()
{
    gl_Position = vec4(inPosition, 1.0) * matWorldViewProj;
    vTexCoord = inTexCoord;
}
>>>

fragment PS_Textured
<<<
in vec2 vTexCoord;
out vec4 outColor;
void main()
{
    outColor = texture(txScene, vTexCoord);
}
>>>

technique Specular
{
    pass P0
    {
        VertexShader = VS_Specular;
        FragmentShader = PS_Specular;
        ZEnable = true;
        ZWriteEnable = true;
    }
}

technique Textured
{
    pass P0
    {
        VertexShader = VS_Plain;
        FragmentShader = PS_Textured;
    }
}

technique Additive
{
    pass P0
    {
        VertexShader = VS_Plain;
        FragmentShader = PS_Textured;
        AlphaBlendEnable = true;
        SrcBlend = One;
        DestBlend = One;
        ZWriteEnable = false;
    }
}
